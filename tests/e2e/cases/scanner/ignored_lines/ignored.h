
/*
 * Directives, prototypes and loose statements stand here without a single struct, union or enum.
 */
#include <base.h>
   #  define INDENTED 1
APIRET APIENTRY DosBeep(ULONG freq,
                        ULONG dur);
APIRET	APIENTRY DosTab(void);
	 
main(int argc, char *argv[])
{
   counter = 1;
}
error directive reached  
mainly
{
};
errorless
unknown_call(a,   
	 b)   
marker

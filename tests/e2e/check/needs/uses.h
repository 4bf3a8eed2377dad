/* uses.h: needs base.h first */
struct _CONNECTION {
   HANDLE_ID id;
   PORT_NUMBER port;
};

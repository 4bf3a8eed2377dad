# A pattern rule for real headers: NAME.sdf from NAME.h through vx-header,
# which writes the definition file whole or not at all and a dependency file
# NAME.sdf.d of every header NAME.h includes. VXHEADERFLAGS holds the listing's
# options (-I, -D, --target), --check, --structs and the rest. List the
# definition files in SDFS so that their dependency files are read.
VX_HEADER ?= vx-header
VXHEADERFLAGS ?=
SDFS ?=

%.sdf: %.h
	$(VX_HEADER) $< -o $@ -MD -MF $@.d $(VXHEADERFLAGS)

-include $(SDFS:=.d)

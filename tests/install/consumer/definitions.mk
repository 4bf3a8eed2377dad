# A pattern rule for plain Makefiles: NAME.sdf from NAME.h, in any directory.
# vx writes its definition file under the name of its input up to the first
# '.', so the header is compiled as header.h in a directory of its own;
# VXFLAGS holds /16, /l and /s:NAME options.
VX ?= vx
VXFLAGS ?=

%.sdf: %.h
	mkdir -p $@.vx
	cp $< $@.vx/header.h
	cd $@.vx && $(VX) /f:header.h $(VXFLAGS)
	mv $@.vx/header.sdf $@

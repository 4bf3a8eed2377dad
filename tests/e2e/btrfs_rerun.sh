#!/usr/bin/env bash
# A re-run of vx over its own 18 MB definition file on a copy-on-write file
# system (btrfs on a loop device) that has 10 MB free: the old file's blocks
# must be given up before the new bytes need room, so the run succeeds and
# leaves the same file and console text as the first run.
# Skipped (77), saying why, where it is not root or lacks loop devices,
# mkfs.btrfs (btrfs-progs), mount or the kernel's btrfs.
# usage: btrfs_rerun.sh VX GEN_HEADER.PY
set -u
vx=$(realpath "$1") generator=$(realpath "$2")
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "not root (losetup and mount need it)"
for tool in losetup mkfs.btrfs mount umount fallocate python3; do
  package=""; [ "$tool" = mkfs.btrfs ] && package=" (Debian package btrfs-progs)"
  command -v "$tool" >/dev/null || skip "$tool is not installed$package"
done
[ -e /dev/loop-control ] || skip "no loop devices (/dev/loop-control is missing)"
work=$(mktemp -d)
device="" mounted=0
cleanup() {
  [ $mounted = 1 ] && umount "$work/mnt"
  [ -n "$device" ] && losetup -d "$device"
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
failed=0

# A sparse image large enough that the first file's bytes lie in one extent.
truncate -s 512M image
mkfs.btrfs -q image >/dev/null 2>&1 || skip "mkfs.btrfs cannot make a file system here"
device=$(losetup --find --show image 2>/dev/null) || { device=""; skip "no free loop device"; }
mkdir mnt
mount -t btrfs "$device" mnt 2>/dev/null || skip "cannot mount btrfs (no btrfs in the kernel?)"
mounted=1

python3 "$generator" 7600 1 > in.h
"$vx" /f:in.h > expected.txt 2>&1
cp in.h mnt/in.h
(cd mnt && "$vx" /f:in.h > first.txt 2>&1)
size=$(stat -c %s mnt/in.sdf)
[ "$size" -ge 18000000 ] || { echo "FAIL the first run wrote $size bytes, not 18 MB"; exit 1; }
cmp -s in.sdf mnt/in.sdf || { echo "FAIL the first run on btrfs wrote another file"; exit 1; }
sync

# Fill the file system up to 10 MB free, then run again over the 18 MB file.
free=$(df -B1 --output=avail mnt | tail -1)
fallocate -l $((free - 10 * 1024 * 1024)) mnt/filler
sync
free=$(df -B1 --output=avail mnt | tail -1)
[ "$free" -le $((10 * 1024 * 1024)) ] || { echo "FAIL $free bytes free after the filler, not 10 MB"; exit 1; }
(cd mnt && "$vx" /f:in.h > again.txt 2>&1; echo "status $?" >> again.txt)
echo "status 0" >> expected.txt
diff expected.txt mnt/again.txt >/dev/null \
  || { echo "FAIL the re-run with $free bytes free (expected, actual):"; diff expected.txt mnt/again.txt | tail -5; failed=1; }
cmp -s in.sdf mnt/in.sdf || { echo "FAIL the re-run left another file ($(stat -c %s mnt/in.sdf) bytes)"; failed=1; }
[ $failed = 0 ] && echo "re-run over the $size-byte file with $free bytes free: the same file"
exit $failed

#!/usr/bin/env bash
# with-full-disk.sh FOLDER COMMAND...: runs COMMAND with FOLDER on a disk
# that is full. In a mount namespace of its own (nothing outside sees it), a
# small tmpfs holding a copy of FOLDER's files is mounted over FOLDER and
# filled up. When COMMAND has ended, FOLDER is given what COMMAND left on that
# disk (the filler removed), so the caller looks at the outcome as usual.
# SIGTERM is passed on to COMMAND. Exits with COMMAND's status; 99 when no
# mount namespace can be made here.
set -u
if [ "${WITH_FULL_DISK_INSIDE:-}" != 1 ]; then
    unshare -m true 2>/dev/null || exit 99
    WITH_FULL_DISK_INSIDE=1 exec unshare -m bash "$0" "$@"
fi
folder=$1
shift
tmp=$(mktemp -d "$folder.XXXXXX") || exit 99
trap 'rm -rf "$tmp"' EXIT
mode=$(stat -c %a "$folder")
cp -a "$folder/." "$tmp/" || exit 99
mount -t tmpfs -o "size=64k,mode=$mode" tmpfs "$folder" 2>/dev/null || exit 99
cp -a "$tmp/." "$folder/"
rm -rf "$tmp"/* "$tmp"/.[!.]* 2>/dev/null
dd if=/dev/zero of="$folder/.filler" bs=1k 2>/dev/null

"$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' TERM
status=0
while :; do
    wait "$child"
    status=$?
    kill -0 "$child" 2>/dev/null || break # woken by the trap, not by the end
done

rm -f "$folder/.filler"
cp -a "$folder/." "$tmp/"
umount "$folder"
find "$folder" -mindepth 1 -delete
cp -a "$tmp/." "$folder/"
chmod "$mode" "$folder"
exit "$status"

#!/bin/sh
# Puts a copy of Orvane_Config.exe in a folder that nobody, root included, may write (a read-only
# bind mount of the folder onto itself), for the export's tests under Wine, and takes it away.
#   readonly-program.sh setup FOLDER EXE   FOLDER/program holds the copy; when no mount is
#                                          permitted here, FOLDER.unavailable says why instead
#   readonly-program.sh cleanup FOLDER     unmounts and removes FOLDER, whatever the tests did
set -u
action=$1
folder=$2
case "$action" in
setup)
    "$0" cleanup "$folder"
    mkdir -p "$folder/program" "$folder/chosen"
    cp "$3" "$folder/program/Orvane_Config.exe"
    if ! mount --bind "$folder/program" "$folder/program" 2>"$folder.unavailable"; then
        exit 0
    fi
    if ! mount -o remount,bind,ro "$folder/program" 2>"$folder.unavailable"; then
        umount "$folder/program"
        exit 0
    fi
    rm -f "$folder.unavailable"
    ;;
cleanup)
    # A program still holding its file open keeps the mount busy: detach it then.
    while mountpoint -q "$folder/program" 2>/dev/null; do
        umount "$folder/program" 2>/dev/null || umount -l "$folder/program" || exit 1
    done
    rm -rf "$folder" "$folder.unavailable"
    ;;
*)
    echo "usage: $0 setup|cleanup FOLDER [EXE]" >&2
    exit 2
    ;;
esac

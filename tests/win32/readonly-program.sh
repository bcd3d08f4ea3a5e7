#!/bin/sh
# Puts a copy of Orvane_Config.exe in a folder that nobody, root included, may write (a read-only
# bind mount of the folder onto itself), beside an empty folder made read-only the same way, for
# the export's tests under Wine, and takes them away.
#   readonly-program.sh setup FOLDER EXE   FOLDER/program holds the copy, FOLDER/cdrom is empty,
#                                          FOLDER/chosen can be written; when no mount is
#                                          permitted here, FOLDER.unavailable says why instead
#   readonly-program.sh cleanup FOLDER     unmounts and removes FOLDER, whatever the tests did
set -u
action=$1
folder=$2
case "$action" in
setup)
    "$0" cleanup "$folder"
    mkdir -p "$folder/program" "$folder/cdrom" "$folder/chosen"
    cp "$3" "$folder/program/Orvane_Config.exe"
    for readonly in "$folder/program" "$folder/cdrom"; do
        if ! mount --bind "$readonly" "$readonly" 2>"$folder.unavailable"; then
            exit 0
        fi
        if ! mount -o remount,bind,ro "$readonly" 2>"$folder.unavailable"; then
            exit 0  # cleanup unmounts what was mounted
        fi
    done
    rm -f "$folder.unavailable"
    ;;
cleanup)
    # A program still holding its file open keeps the mount busy: detach it then.
    for readonly in "$folder/program" "$folder/cdrom"; do
        while mountpoint -q "$readonly" 2>/dev/null; do
            umount "$readonly" 2>/dev/null || umount -l "$readonly" || exit 1
        done
    done
    rm -rf "$folder" "$folder.unavailable"
    ;;
*)
    echo "usage: $0 setup|cleanup FOLDER [EXE]" >&2
    exit 2
    ;;
esac

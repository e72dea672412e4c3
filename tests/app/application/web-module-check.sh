#!/bin/sh
# The program against its web module: starting it loads no web engine (nor the mail reader,
# nor GStreamer, which the playback module brings on the first play, nor libcurl, opened by the
# first transfer, nor libsecret with GIO and GObject, which the keychain opens on first use, nor
# TagLib, which the tag file module brings on the artwork tagger's first read or save, nor
# QtNetwork, which the cookie module brings with the first cookie), and every symbol of the
# module binds with what the program exports and loads.
set -eu
program=$1
module=$2
late='libQt6WebEngine|libQt6WebChannel|libgmime|libgst|libcurl|libsecret|libgio|libgobject'
late="$late|libtag|libQt6Network"
loaded=$(LD_TRACE_LOADED_OBJECTS=1 "$program")
if printf '%s\n' "$loaded" | grep -E "$late"; then
    echo "the program loads the libraries above at start" >&2
    exit 1
fi
bound=$(LD_TRACE_LOADED_OBJECTS=1 LD_BIND_NOW=1 LD_WARN=1 LD_PRELOAD="$module" "$program" 2>&1)
if printf '%s\n' "$bound" | grep 'undefined symbol'; then
    echo "the module needs the symbols above, which the program does not provide" >&2
    exit 1
fi
printf '%s\n' "$bound" | grep -q 'libQt6WebEngineCore'

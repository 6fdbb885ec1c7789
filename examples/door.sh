#!/bin/sh
# /srv/zorvapp/door.sh, ENiGMA½'s door: each node writes into a directory
# of its own, /srv/zorvapp/inbox/enigma/nodeN (ENiGMA½ passes N).
inbox=/srv/zorvapp/inbox/enigma/node$1
mkdir -p "$inbox" && cd "$inbox" || exit 1
exec @ZORVAPP_BINDIR@/zorvapp 2>>/srv/zorvapp/log/zorvapp.log

#!/bin/sh
# /srv/zorvapp/xinetd-door.sh: xinetd starts servers in "/".
cd /srv/zorvapp/inbox/tcp || exit 1
exec @ZORVAPP_BINDIR@/zorvapp 2>>/srv/zorvapp/log/zorvapp.log

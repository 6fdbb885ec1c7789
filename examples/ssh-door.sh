#!/bin/sh
# /srv/zorvapp/ssh-door.sh: sshd would start it in the account's home.
cd /srv/zorvapp/inbox/ssh || exit 1
exec @ZORVAPP_BINDIR@/zorvapp 2>>/srv/zorvapp/log/zorvapp.log

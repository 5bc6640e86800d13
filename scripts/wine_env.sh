# Sourced: the environment every wine run of the program shares.
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko prompts and no changes to the host's file associations, added to
# whatever overrides the user set already.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY

#!/usr/bin/env bash
# End-to-end checks that need a special setting.
set -u
exit 0

#!/usr/bin/env python3
"""hold_lock.py DIR READY [SECONDS]: hold DIR's folder lock (flock on the
folder itself, exclusive, as the full-screen program does), create the file
READY once it is held, and keep it for SECONDS (default 60) or until killed."""
import fcntl
import os
import sys
import time

fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.flock(fd, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(float(sys.argv[3]) if len(sys.argv) > 3 else 60)

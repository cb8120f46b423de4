#!/usr/bin/python3
# A screen reader's listeners on the accessibility bus, one of which answers each key event late, as
# a busy screen reader does: it prints "listening" once registered, then answers every press and
# release after the given milliseconds, consuming none. (Qt's bridge hands keys to listeners only
# while some listener for events is registered too, as a screen reader's always is.)
#   slow_key_listener.py MILLISECONDS
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

delay = int(sys.argv[1]) / 1000


def answer(event):
    time.sleep(delay)
    print("answered", flush=True)
    return False


listener = Atspi.DeviceListener.new(answer)
Atspi.register_keystroke_listener(
    listener, None, 0,
    (1 << Atspi.EventType.KEY_PRESSED_EVENT) | (1 << Atspi.EventType.KEY_RELEASED_EVENT),
    Atspi.KeyListenerSyncType.SYNCHRONOUS | Atspi.KeyListenerSyncType.CANCONSUME)
focus = Atspi.EventListener.new(lambda event: None)
focus.register("object:state-changed:focused")
print("listening", flush=True)
Atspi.event_main()

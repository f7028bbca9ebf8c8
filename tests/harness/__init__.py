"""The one harness for tests that drive real programs on a private desktop.

display   Xvfb, openbox and a session bus, started and stopped in one place
program   keys, mouse, clipboard and windows of a display; one run of a program
atspi     a program's accessibility tree, read through pyatspi
orca      Orca, the screen reader, on a display, and what it says
tarnwick  what the tests know about Tarnwick's window, and a test case that runs it

The tests import it as `harness` with tests/ on PYTHONPATH (CTest sets it).
"""

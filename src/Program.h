#pragma once
// The program's body, as its entry runs it: the application initialised,
// the main window Form1 made from its description, the message loop run.
// The entry (main.cpp), greeting-record and the tests each run this one.
void RunTheGreeting();

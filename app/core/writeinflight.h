// A write to a file that goes on off the window's thread (a hash list being saved). The program
// ends without waiting for what is still being checked, but never while such a write goes:
// each holds one of these for as long as it runs, and the end waits until none is held.
#pragma once

class WriteInFlight {
public:
    WriteInFlight();
    WriteInFlight(const WriteInFlight& other);
    WriteInFlight& operator=(const WriteInFlight& other) = default;
    ~WriteInFlight();

    // Returns once no write holds one any more.
    static void waitForAll();
};

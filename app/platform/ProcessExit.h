#pragma once

// Ends the program with an exit code: the one way out after a restore, whose data the running
// program must not touch again.
class ProcessExit {
  public:
    virtual ~ProcessExit() = default;
    // Does not come back in the program itself; a fake in tests records the code and returns.
    virtual void exit(int code) = 0;
};

// Leaves the event loop of the application with the code (so the host returns it from main);
// without a running application the process ends at once.
class QtProcessExit final : public ProcessExit {
  public:
    void exit(int code) override;
};

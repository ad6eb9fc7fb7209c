#pragma once
// A node with scriptable stages for the node base's tests: records the order
// its stages ran in and whether the capture lock was held meanwhile.
#include <pthread.h>

#include <cerrno>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "keloalgo/ChiKeloAlgoNode.h"
#include "support/LockProbe.h"

namespace support {

// True when another thread finds g_shot_process_Lock taken.
inline bool captureLockHeldElsewhere() { return testsupport::heldElsewhere(g_shot_process_Lock); }

class TestAlgoNode : public ChiKeloAlgoNode {
public:
    enum class Stage { Ok, Fail, Throw };

    explicit TestAlgoNode(int32_t id, bool initialize = true) {
        m_nodeInstanceId = id;
        if (initialize) Initialize();
    }

    int updateParameters(void* r, void* c) override { return run("updateParameters", 0, r, c); }
    int processFrame(void* r, void* c) override { return run("processFrame", 1, r, c); }
    int updateMetaData(void* r, void* c) override { return run("updateMetaData", 2, r, c); }

    Stage stage[3] = {Stage::Ok, Stage::Ok, Stage::Ok};
    bool probeLock = false;                 // probe the capture lock in each stage
    std::function<void()> during;           // runs inside each stage
    std::vector<std::string> order;
    std::vector<bool> lockHeld;
    void* lastRequest = nullptr;
    void* lastCallback = nullptr;

private:
    int run(const char* name, int i, void* r, void* c) {
        order.push_back(name);
        lastRequest = r;
        lastCallback = c;
        if (probeLock) lockHeld.push_back(captureLockHeldElsewhere());
        if (during) during();
        switch (stage[i]) {
            case Stage::Fail: return -22;
            case Stage::Throw: throw std::runtime_error("stage failed");
            default: return 0;
        }
    }
};

}  // namespace support

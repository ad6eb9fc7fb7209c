#pragma once
// Drives a MultiFrame provider through a burst as the HAL does:
//
//   negotiate()   frame 0, then frames 1..count-1 with mRequestIndex and the
//                 mRequestCount frame 0 announced; each frame gets a request
//                 whose app metadata is the control plus the frame's additional
//                 app metadata, and whose input HAL metadata is the base plus
//                 the additional HAL metadata of this and every earlier frame
//                 (later frames win), as the HAL carries them forward;
//   process(i)    one frame, with or without the callback;
//   run()         every frame in order, with the options below;
//   abort(...)    the requests of some frames; uninit().
//
// Buffers and metadata handles exist only where the frame's selection asked
// for them, and are counted by the ledger (Ledger.h). Every processed
// request is expected to get exactly one outcome (expectOutcomes).
//
//   camhal::BurstDriver d(provider);
//   d.appControl = MetaBuilder().i32(KELO_CONTROL_CURRENTMODE, 0x80000).build();
//   ASSERT_EQ(d.negotiate(), 0);
//   d.run();
//   EXPECT_EQ(d.completed().size(), d.count());
#include <NSCam/IMetadata.h>
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/ProviderDriver.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace camhal {

class BurstDriver {
public:
    typedef NSCam::NSPipelinePlugin::MultiFrame MultiFrame;
    typedef NSCam::NSPipelinePlugin::PipelinePlugin<MultiFrame> Plugin;
    typedef Plugin::IProviderPtr ProviderPtr;
    typedef Plugin::RequestPtr RequestPtr;

    struct Frame {
        MultiFrame::Selection sel;
        MERROR negotiated = 0;
        RequestPtr request;
        std::shared_ptr<TestBufferHandle> input, output;
        std::shared_ptr<TestMetadataHandle> app, hal, dynamic, outApp, outHal;
        bool processed = false;
    };

    explicit BurstDriver(ProviderPtr provider);

    // ---- what the HAL hands the provider
    MINT32 sensorId = 0;
    NSCam::IMetadata appControl;   // app control of every frame (null control when controlMissing)
    bool controlMissing = false;
    NSCam::IMetadata halBase;      // input HAL metadata before the frames' additions
    NSCam::IMetadata dynamicBase;  // dynamic metadata of every frame
    std::function<void(int index, NSCam::IMetadata& app)> editApp;
    std::function<void(int index, NSCam::IMetadata& hal)> editHal;
    std::function<void(int index, NSCam::IMetadata& dynamic)> editDynamic;
    NSCam::MSize imageSize{64, 48};
    // Fills frame `index`'s input image (left zero without it).
    std::function<void(int index, HostImageBuffer& image)> fillInput;
    bool withMetadataHandles = true;  // false: requests carry no metadata handles
    bool expectOutcomes = true;
    // The mRequestCount frames 1.. carry into their negotiate: -1 the count
    // frame 0 announced (as the HAL does); any other value is handed instead,
    // so that a member which announces the count on frame 0 only shows in the
    // frames' selections (frame(i).sel.mRequestCount).
    int laterFramesCount = -1;
    // Runs inside the provider's onCompleted / onAborted of a request of this
    // burst (frame index, or -1 for a request of no frame), before it is
    // recorded: what the provider still holds at that moment is visible there.
    // Set before the first process() (it becomes the callback's probe then).
    std::function<void(int index, MERROR status, bool aborted)> onOutcome;

    // Frame 0's answer, then every further frame's (stops at the first
    // refusal). Frames that failed keep their selection for inspection.
    MERROR negotiate();
    // Frames announced by frame 0's negotiation.
    int count() const { return mCount; }
    Frame& frame(int i) { return mFrames.at(static_cast<size_t>(i)); }
    const std::vector<Frame>& frames() const { return mFrames; }

    MERROR process(int i, bool withCallback = true);

    // The dummy frames the HAL captures after the burst, as the last frame's
    // negotiation announced them (mDummyFrameCount): each one's app metadata is
    // the control plus the dummy app metadata, its HAL metadata the burst's
    // merged HAL metadata plus the dummy HAL metadata. Empty until negotiate().
    struct DummyFrame {
        NSCam::IMetadata app, hal;
    };
    const std::vector<DummyFrame>& dummyFrames() const { return mDummies; }

    struct RunOptions {
        std::set<int> drop;                 // frames never handed to process()
        std::set<int> noCallback;           // frames processed without the callback
        int abortAfter = -1;                // after this frame: abort abortFrames
        std::vector<int> abortFrames;
        int uninitAfter = -1;               // after this frame: uninit and stop
    };
    // init(), the frames in order, uninit() unless uninitAfter stopped it.
    void run(const RunOptions& options);
    void run() { run(RunOptions()); }

    void init() { mDriver.init(); }
    void uninit() { mDriver.uninit(); }
    // Aborts the requests of the given frames (a frame index past the burst
    // aborts a request the provider never saw).
    void abort(const std::vector<int>& frames);

    ProviderPtr provider() const { return mDriver.provider(); }
    std::shared_ptr<RecordingCallback<MultiFrame>> callback() const { return mDriver.callback(); }
    std::vector<std::pair<RequestPtr, MERROR>> completed() const { return callback()->completed(); }
    std::vector<RequestPtr> aborted() const { return callback()->aborted(); }
    // The frame index of a request of this burst; -1 when it is not one.
    int indexOf(const RequestPtr& r) const;
    // Buffers of this burst acquired and not released.
    int outstandingBuffers() const;

private:
    void buildRequest(int i, const NSCam::IMetadata& halAdded);
    void addDummies(const MultiFrame::Selection& last, const NSCam::IMetadata& halAdded);

    void probeOutcomes();

    ProviderDriver<MultiFrame> mDriver;
    bool mProbeSet = false;  // onOutcome handed to the callback, on the first process()
    std::vector<Frame> mFrames;
    int mCount = 0;
    std::vector<RequestPtr> mStrangers;  // requests made up for aborts past the burst
    std::vector<DummyFrame> mDummies;
};

}  // namespace camhal

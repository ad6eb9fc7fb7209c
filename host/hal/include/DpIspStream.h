#pragma once
// The HAL's MDP stream: the hardware path that scales and converts one image
// into another. The host one only remembers its stream type; the work is done
// by VSDOF::util::excuteDpIspStream.
class DpIspStream {
public:
    enum ISPStreamType {
        ISP_IC_STREAM = 0,
        ISP_VR_STREAM = 1,
        ISP_ZSD_STREAM = 2,
    };
    explicit DpIspStream(ISPStreamType type) : mType(type) {}
    DpIspStream(const DpIspStream&) = delete;
    DpIspStream& operator=(const DpIspStream&) = delete;
    ISPStreamType type() const { return mType; }

private:
    ISPStreamType mType;
};

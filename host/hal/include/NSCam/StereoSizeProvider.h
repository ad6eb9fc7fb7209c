#pragma once
// The HAL's stereo size provider: the image sizes of the multi-camera
// pipelines. The host answers one preview size, set through the host control.
#include <NSCam/MTypes.h>

class StereoSizeProvider {
public:
    static StereoSizeProvider* getInstance();
    // The size of the multi-camera preview output.
    NSCam::MSize getPreviewSize() const;

    // host control
    void setPreviewSize(NSCam::MSize size);

private:
    StereoSizeProvider() = default;
};

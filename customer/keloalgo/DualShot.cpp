/*
 * Turns a unit's debug properties into switches, and those switches into bytes 16 to 19 of the
 * provider's property record. Only initPhase and needCurrentFD reach the record;
 * readModeControls() works separately, from a request's app controls.
 */
#include "keloalgo/DualShot.h"

#include <NSCam/metadata/Tags.h>
#include <cutils/properties.h>

#include <cstdio>

#include "keloalgo/KeloMetadata.h"

namespace kelo {

namespace {
// "vendor.debug.camera.tp.<unit>.<name>" (no allocation: providers are built
// inside the HAL's factory call).
struct Key {
    // snprintf cuts a longer name at 95 characters and still terminates it.
    Key(const char* unit, const char* name) { std::snprintf(text, sizeof(text), "vendor.debug.camera.tp.%s.%s", unit, name); }
    char text[96];
};
}  // namespace

DualShotSwitches DualShotSwitches::read(const char* unit) {
    DualShotSwitches s;
    // The temporary Key lives until the end of the full expression, so its text stays valid during
    // the property call.
    s.enable = static_cast<MINT8>(property_get_int32(Key(unit, "enable").text, -1));
    s.needCurrentFD = property_get_bool(Key(unit, "currentfd").text, static_cast<int8_t>(s.needCurrentFD));
    s.supportThumbnail = property_get_bool(Key(unit, "thumbnail").text, 0);
    s.initPhase = static_cast<MUINT8>(property_get_int32(Key(unit, "initphase").text, 0));
    return s;
}

void fillDualShotProperty(NSCam::NSPipelinePlugin::Bokeh::Property& p, const DualShotSwitches& s) {
    p.mField16 = 0;
    p.mField17 = 0;
    // initPhase was already narrowed to a byte, so a property of 256 arrives as 0 and gives 0
    // here.
    p.mField18 = s.initPhase != 0 ? 1 : 0;
    p.mField19 = s.needCurrentFD ? 2 : 1;
}

void readModeControls(const NSCam::NSPipelinePlugin::MetadataSelection& app, MINT32& currentmode,
                      MINT32& engineerMode) {
    currentmode = 0;
    engineerMode = 0;
    if (NSCam::NSPipelinePlugin::MetadataPtr ctrl = app.getControl()) {
        tryGetMetadata<MINT32>(ctrl.get(), KELO_CONTROL_CURRENTMODE, currentmode);
        tryGetMetadata<MINT32>(ctrl.get(), KELO_CONTROL_ENGINEER_MODE, engineerMode);
    }
}

}  // namespace kelo

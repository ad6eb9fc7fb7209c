#include "kelo_standin/ZoomGeometry.h"

// Placeholder until the reference geometry lands: leaves the block as it is.
int keloStandinPreviewZoom(CameraAlgoParams* satBlock) {
    (void)satBlock;
    return 0;
}

#include "app/Variant.h"

namespace orvane::app {

BuildVariant build_variant() {
    BuildVariant variant{default_backend_settings(), false};
#ifdef ORVANE_VARIANT_BACKEND_DIR
    variant.backend.backend_dir = ORVANE_VARIANT_BACKEND_DIR;
#endif
#ifdef ORVANE_VARIANT_REPORT_LOAD_FINISHED
    variant.report_load_finished = true;
#endif
    return variant;
}

}  // namespace orvane::app

/*
 * Starts from the default backend settings, both flags off and the compiled runtime folder, then
 * overrides each field whose ORVANE_VARIANT_ macro this executable was compiled with.
 */
#include "app/Variant.h"

namespace orvane::app {

BuildVariant build_variant() {
    // Fields in declaration order: backend, report_load_finished, test_hooks, webkit_runtime_dir.
    BuildVariant variant{default_backend_settings(), false, false, ORVANE_WEBKIT_RUNTIME_DIR};
#ifdef ORVANE_VARIANT_BACKEND_DIR
    variant.backend.backend_dir = ORVANE_VARIANT_BACKEND_DIR;
#endif
#ifdef ORVANE_VARIANT_PYTHON_EXE
    variant.backend.python_exe = ORVANE_VARIANT_PYTHON_EXE;
#endif
#ifdef ORVANE_VARIANT_REPORT_LOAD_FINISHED
    variant.report_load_finished = true;
#endif
#ifdef ORVANE_VARIANT_WEBKIT_RUNTIME_DIR
    variant.webkit_runtime_dir = ORVANE_VARIANT_WEBKIT_RUNTIME_DIR;
#endif
#ifdef ORVANE_VARIANT_TEST_HOOKS
    variant.test_hooks = true;
#endif
    return variant;
}

}  // namespace orvane::app

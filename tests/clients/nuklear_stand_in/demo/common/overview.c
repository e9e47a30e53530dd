/* Stands in for Nuklear's demo/common/overview.c, which the d3d9 demo includes
 * (it defines INCLUDE_OVERVIEW) but which the test data does not hold. The
 * include path finds this file only where the real one is missing beside the
 * demo: the demo then shows its own window without the overview. */
static int overview(struct nk_context* ctx) {
    (void)ctx;
    return 0;
}

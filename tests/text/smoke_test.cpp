/*
 * Checks that new_silent_context returns a non-null context held by context_ptr.
 */
#include <gtest/gtest.h>
#include "text/mupdf_context.h"
TEST(MupdfContext, CreatesAndDrops) {
    context_ptr ctx(new_silent_context());
    ASSERT_NE(ctx, nullptr);
}

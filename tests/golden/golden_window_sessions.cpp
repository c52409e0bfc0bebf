#include <gtest/gtest.h>
TEST(GoldenWindow, Placeholder) {}

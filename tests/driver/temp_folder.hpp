#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.hpp"

// A folder of the test's own, removed after it.
class TempFolderTest : public ::testing::Test {
 protected:
  support::TempDir temp_;
  const std::filesystem::path dir_ = temp_.path();
};

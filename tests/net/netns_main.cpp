#include <net/if.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Discovery broadcasts on every qualifying interface; these tests must never
// see the machine's own. Refuse to run anywhere but in a fresh namespace,
// where loopback is the only interface.
int main(int argc, char** argv) {
  struct if_nameindex* names = if_nameindex();
  bool isolated = names != nullptr;
  for (struct if_nameindex* n = names; n != nullptr && n->if_index != 0; ++n) {
    if (std::string(n->if_name) != "lo") isolated = false;
  }
  if (names != nullptr) if_freenameindex(names);
  if (!isolated) {
    std::fprintf(stderr,
                 "%s: run only in a network namespace of its own (tests/support/in-netns)\n",
                 argv[0]);
    return 2;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

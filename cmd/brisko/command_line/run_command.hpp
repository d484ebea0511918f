#pragma once

// Carries out one subcommand (an Action) and gives its exit status: serve
// runs the service, the others a run over the units (runUnitsCmd). Tests of
// the command tree give their own, so that no handler reaches the network.
int runBriskoCmd(int action);

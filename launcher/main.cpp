/*
 * Hands the command line to launcher::Run, with standard output as writer.
 */
#include "launcher.h"

int main(int argc, char** argv)
{
    return launcher::Run(argc, argv, launcher::WriteStdout);
}

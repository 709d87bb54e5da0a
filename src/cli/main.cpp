/*
 * Sets the user's language, then hands the arguments to RunCli.
 */
#include "cli/cli_app.h"
#include "cli/user_language.h"

int main(int argc, char** argv) {
  quorvane::UseUserLanguage(quorvane::LocaleFolderBesideProgram());
  return quorvane::RunCli(argc, argv);
}

/*
 * Runs start-up with the default parts, then exits with code 0.
 */
#include "startup.hpp"

int main() {
  zelvanto::desktop::run();
  return 0;
}

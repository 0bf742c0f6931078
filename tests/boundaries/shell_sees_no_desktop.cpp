// Must not compile: the shell layer sits below the desktop backend.
#include "zelvanto/shell.hpp"
#include "zelvanto/backend.hpp"

// Must not compile: linking zelvanto-core gives its public headers only.
#include "zelvanto/archive.hpp"
#include "zip_reader.hpp"

// Owner of the tree's precompiled header (see cmake/SharedPch.cmake).

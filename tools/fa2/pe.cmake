# The PE image reader and writer of fa2 (tool code), a library of its own so
# that the fuzz preset builds it with its fuzz target.
add_library(fa2_pe STATIC
    ${PROJECT_SOURCE_DIR}/tools/fa2/pe_image.cpp
    ${PROJECT_SOURCE_DIR}/tools/fa2/resource_tree.cpp)

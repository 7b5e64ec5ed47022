# fa2's readers of outside bytes as libraries of their own, for the fuzz
# targets (the fuzz preset builds no fa2 executable): a package or UPDATE.EXE
# read from disk with the list and test commands, and lint over an
# UPDATE.INI or a package. POSIX forms only.
find_package(CLI11 CONFIG REQUIRED)
set(fa2_dir ${PROJECT_SOURCE_DIR}/tools/fa2)

add_library(fa2_package_reader STATIC
    ${fa2_dir}/diagnostics.cpp
    ${fa2_dir}/filetime.cpp
    ${fa2_dir}/filetime_posix.cpp
    ${fa2_dir}/member_data.cpp
    ${fa2_dir}/member_name.cpp
    ${fa2_dir}/package_file.cpp
    ${fa2_dir}/update_image.cpp
    ${fa2_dir}/list.cpp
    ${fa2_dir}/test.cpp)
target_link_libraries(fa2_package_reader PUBLIC fa2_pe fa2_package platform_cp932 CLI11::CLI11)

add_library(fa2_lint STATIC
    ${fa2_dir}/lint.cpp
    ${fa2_dir}/entry_path.cpp
    ${fa2_dir}/program_files.cpp
    ${fa2_dir}/program_folder_posix.cpp
    ${fa2_dir}/program_boxes_posix.cpp)
target_link_libraries(fa2_lint PUBLIC fa2_package_reader fa2_update_description fa2_extract)

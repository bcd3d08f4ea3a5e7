# Two builds of one commit give the same bytes wherever their trees sit: the source folder's own
# path is written as "." into the debug information, __FILE__ and the build-id hashed over them.
# The build folder sits inside the source folder, so its paths come out relative the same way
# when both builds use the same folder name (scripts/package.sh does).
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")

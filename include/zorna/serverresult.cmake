# The server result table and the web-mail table (included from this folder's CMakeLists.txt).
add_library(serverresult STATIC
    ${CMAKE_CURRENT_LIST_DIR}/exportdef/export_help.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mailloginurlmap.cpp)
target_include_directories(serverresult PUBLIC ${PROJECT_SOURCE_DIR}/include)
target_link_libraries(serverresult PUBLIC errorcheck atlwtl)

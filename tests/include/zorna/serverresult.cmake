# Tests of the server result table and the web-mail table (included from this folder's CMakeLists.txt).
tessaly_add_test(serverresult_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/serverresult_test.cpp
    LIBS serverresult logtestsupport)

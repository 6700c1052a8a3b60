# The test of a program whose cases could not be listed (cmake/DmsTestSuites.cmake): run as
# `cmake -DWHY=<reason> -P DmsTestNotListed.cmake`, it fails with the reason.
message(FATAL_ERROR "${WHY}")

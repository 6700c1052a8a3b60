// The compile unit behind the test programs' shared precompiled header; it holds nothing.

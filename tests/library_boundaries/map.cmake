# A made-up map of four libraries over the files beside it: high links mid, mid links low privately,
# ring1 and ring2 link each other.
set(KEL_MODULES low mid high ring1 ring2)
set(KEL_low_FILES ${ROOT}/low/Low.cpp)
set(KEL_low_INCLUDES ${ROOT})
set(KEL_mid_FILES ${ROOT}/mid/Mid.cpp)
set(KEL_mid_LINKS low)
set(KEL_high_FILES ${ROOT}/high/High.cpp)
set(KEL_high_LINKS mid)
set(KEL_high_PASSES mid)
set(KEL_ring1_LINKS ring2)
set(KEL_ring2_LINKS ring1)

# What each crafted target may link: low nothing, high low, top high (and so low); side, added by
# one case only, low.
set(LAYERING_low_MAY_USE "")
set(LAYERING_high_MAY_USE low)
set(LAYERING_top_MAY_USE high)
set(LAYERING_side_MAY_USE low)

/* The record is a single int, so it has int's size and alignment. */
struct inner_only {
    int hidden;
};

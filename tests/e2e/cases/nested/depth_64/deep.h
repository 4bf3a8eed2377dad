/* Sixty-four structs nest by value, and each one except the innermost holds a UCHAR followed by
   the next struct. The closing braces name the members in reverse, from l64 out to l2, and the
   last one defines the object l1. With one-byte UCHARs there is nothing to pad, so cN lies N - 1
   bytes from the start and the whole object takes 64 bytes. */
struct L1 {
   UCHAR c1;
   struct L2 {
   UCHAR c2;
   struct L3 {
   UCHAR c3;
   struct L4 {
   UCHAR c4;
   struct L5 {
   UCHAR c5;
   struct L6 {
   UCHAR c6;
   struct L7 {
   UCHAR c7;
   struct L8 {
   UCHAR c8;
   struct L9 {
   UCHAR c9;
   struct L10 {
   UCHAR c10;
   struct L11 {
   UCHAR c11;
   struct L12 {
   UCHAR c12;
   struct L13 {
   UCHAR c13;
   struct L14 {
   UCHAR c14;
   struct L15 {
   UCHAR c15;
   struct L16 {
   UCHAR c16;
   struct L17 {
   UCHAR c17;
   struct L18 {
   UCHAR c18;
   struct L19 {
   UCHAR c19;
   struct L20 {
   UCHAR c20;
   struct L21 {
   UCHAR c21;
   struct L22 {
   UCHAR c22;
   struct L23 {
   UCHAR c23;
   struct L24 {
   UCHAR c24;
   struct L25 {
   UCHAR c25;
   struct L26 {
   UCHAR c26;
   struct L27 {
   UCHAR c27;
   struct L28 {
   UCHAR c28;
   struct L29 {
   UCHAR c29;
   struct L30 {
   UCHAR c30;
   struct L31 {
   UCHAR c31;
   struct L32 {
   /* Each of the 31 enclosing structs puts one byte ahead of this member, so its offset within l1
      is 31. */
   UCHAR c32;
   struct L33 {
   UCHAR c33;
   struct L34 {
   UCHAR c34;
   struct L35 {
   UCHAR c35;
   struct L36 {
   UCHAR c36;
   struct L37 {
   UCHAR c37;
   struct L38 {
   UCHAR c38;
   struct L39 {
   UCHAR c39;
   struct L40 {
   UCHAR c40;
   struct L41 {
   UCHAR c41;
   struct L42 {
   UCHAR c42;
   struct L43 {
   UCHAR c43;
   struct L44 {
   UCHAR c44;
   struct L45 {
   UCHAR c45;
   struct L46 {
   UCHAR c46;
   struct L47 {
   UCHAR c47;
   struct L48 {
   UCHAR c48;
   struct L49 {
   UCHAR c49;
   struct L50 {
   UCHAR c50;
   struct L51 {
   UCHAR c51;
   struct L52 {
   UCHAR c52;
   struct L53 {
   UCHAR c53;
   struct L54 {
   UCHAR c54;
   struct L55 {
   UCHAR c55;
   struct L56 {
   UCHAR c56;
   struct L57 {
   UCHAR c57;
   struct L58 {
   UCHAR c58;
   struct L59 {
   UCHAR c59;
   struct L60 {
   UCHAR c60;
   struct L61 {
   UCHAR c61;
   struct L62 {
   UCHAR c62;
   struct L63 {
   UCHAR c63;
   /* The innermost struct has no nested member. Its size is 1 byte, and every level outward adds
      one more: L63 is 2 bytes, L62 is 3, and so on up to 64 for L1. */
   struct L64 {
   UCHAR c64;
   } l64;
   } l63;
   } l62;
   } l61;
   } l60;
   } l59;
   } l58;
   } l57;
   } l56;
   } l55;
   } l54;
   } l53;
   } l52;
   } l51;
   } l50;
   } l49;
   } l48;
   } l47;
   } l46;
   } l45;
   } l44;
   } l43;
   } l42;
   } l41;
   } l40;
   } l39;
   } l38;
   } l37;
   } l36;
   } l35;
   } l34;
   } l33;
   } l32;
   } l31;
   } l30;
   } l29;
   } l28;
   } l27;
   } l26;
   } l25;
   } l24;
   } l23;
   } l22;
   } l21;
   } l20;
   } l19;
   } l18;
   } l17;
   } l16;
   } l15;
   } l14;
   } l13;
   } l12;
   } l11;
   } l10;
   } l9;
   } l8;
   } l7;
   } l6;
   } l5;
   } l4;
   } l3;
   } l2;
} l1;

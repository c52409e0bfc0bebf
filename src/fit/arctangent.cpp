// The arctangent: argument reduction by a table, a short series, one final rounding.
//
// For x >= 0, arctan(x) = arctan(c) + arctan(t) with t = tan(arctan x - arctan c):
//   t = (x - c) / (1 + x c) for a finite centre c, t = x for c = 0, t = -1/x for c = infinity.
// Every sixteenth of an octave from 2^-6 to 2^6 has a centre c of 5 significant bits in its middle,
// with arctan(c) stored as the sum of two long doubles; below 2^-6 the centre is 0, from 2^6 on
// infinity (arctan = pi/2). Then |t| <= 1/64, and x - c is exact (x and c lie within a factor of
// two of each other). arctan(t) = t + t^3 (-1/3 + t^2/5 - t^4/7 + t^6/9 - t^8/11), whose first
// omitted term is below 2^-75 of t.
// arctan(c) + t is added with its rounding error recovered, and everything smaller joins it in
// the last addition, the only rounding of the size of the result. t carries up to three roundings,
// but it is below 1/25 of the result, so they move the result by a small part of a unit in the
// last place (t is exact for c = 0). Against arithmetic with a 113-bit significand the error stays
// below 0.54 units in the last place (tests/fit).
// The same operations serve every argument: the centre is chosen by index, not by branches, which
// the model's arguments, alternating between large and small, would keep mispredicting.
// The arithmetic is arctangent_kernel.h, inline for the model's geometry, which finds the centre's
// index another way (see there); this file has the table and the function that other code calls.
#include "arctangent.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "arctangent_kernel.h"

namespace {

using arctangent_kernel::kHalfPiHigh;
using arctangent_kernel::kHalfPiLow;
using arctangent_kernel::kPieces;

// One row for one sixteenth of an octave. The rows are read only while kReductions is built, and a
// row is found purely by its position, so reordering them would pair an argument with the wrong
// centre without any error from the compiler.
struct Centre {
  // The middle of the row's piece. The first piece runs from 2^-6 to 17/16 of that, so its centre
  // is 33/32 * 2^-6 = 33/2048; the last runs from 62 to 64 and has the centre 63.
  long double c;     // the centre, exact
  // This part is added to t first and sets the size of the sum, so its own error has to be carried
  // separately in low.
  long double high;  // arctan(c) rounded to long double
  // At most half a unit in the last place of high, with either sign. In the first row it is about
  // -0.21 of such a unit. Added to high directly it would round away, so it is held back until the
  // final correction is put together.
  long double low;   // arctan(c) - high rounded to long double
};

// Written by scripts/make_arctangent_table.py: octave 2^-6 first, sixteenths in increasing order.
constexpr Centre kCentres[kPieces] = {
    {0x8400000000000000p-69L, 0x83fd136dda36d453p-69L, -0xdbe61437a8733a6ap-135L},
    {0x8c00000000000000p-69L, 0x8bfc82ed655f5ca6p-69L, -0xf448d0a679fbf0b8p-135L},
    {0x9400000000000000p-69L, 0x93fbe0ef8f4061b7p-69L, 0x94674365d3408e25p-134L},
    {0x9c00000000000000p-69L, 0x9bfb2c74d159c3b1p-69L, 0xeb3623fe50deb7ddp-135L},
    {0xa400000000000000p-69L, 0xa3fa647db30593ccp-69L, 0x89c3df0b41a77dbdp-134L},
    {0xac00000000000000p-69L, 0xabf9880aca37169ap-69L, -0x80e1daeeec5e9f87p-136L},
    {0xb400000000000000p-69L, 0xb3f8961cbc39aafap-69L, 0xdc49b22ac77d4291p-134L},
    {0xbc00000000000000p-69L, 0xbbf78db43e6f945ap-69L, 0xbec38146201cdb18p-136L},
    {0xc400000000000000p-69L, 0xc3f66dd21710a6d3p-69L, -0xdcd89c022bde6956p-135L},
    {0xcc00000000000000p-69L, 0xcbf535771de8d3cep-69L, -0xeb59ea9561675011p-135L},
    {0xd400000000000000p-69L, 0xd3f3e3a43d1695c3p-69L, 0xdf0e7606ed7bdb66p-135L},
    {0xdc00000000000000p-69L, 0xdbf2775a71c939b5p-69L, -0xc53383ccd2976847p-135L},
    {0xe400000000000000p-69L, 0xe3f0ef9accff0501p-69L, 0xe66345e0dde389bap-134L},
    {0xec00000000000000p-69L, 0xebef4b6674433631p-69L, -0xd5094ecd3e0ba753p-134L},
    {0xf400000000000000p-69L, 0xf3ed89bea26bdf54p-69L, 0xdbbbf8fb98f37683p-138L},
    {0xfc00000000000000p-69L, 0xfbeba9a4a85798a0p-69L, -0xf09b0dae17c3df2fp-136L},
    {0x8400000000000000p-68L, 0x83f44f1d5f73efaep-68L, -0xf751df1ea4689ff4p-135L},
    {0x8c00000000000000p-68L, 0x8bf20d95ef5b070ap-68L, -0x808e694185fd1a9fp-133L},
    {0x9400000000000000p-68L, 0x93ef86385ca6f9eep-68L, -0xf80ee0335a023099p-134L},
    {0x9c00000000000000p-68L, 0x9becb50c3ad28229p-68L, -0xe79a8e559c428bf2p-134L},
    {0xa400000000000000p-68L, 0xa3e99619f9e5a340p-68L, 0xdb0726717d133416p-135L},
    {0xac00000000000000p-68L, 0xabe6256af2368b5fp-68L, -0x925b46b7dd02c165p-133L},
    {0xb400000000000000p-68L, 0xb3e25f097023b0f7p-68L, -0x8207b0ed795354aep-134L},
    {0xbc00000000000000p-68L, 0xbbde3f00bfc6d6e5p-68L, -0x9d1b63e9a8b936b7p-134L},
    {0xc400000000000000p-68L, 0xc3d9c15d38a0a144p-68L, -0xe69708a484e62570p-133L},
    {0xcc00000000000000p-68L, 0xcbd4e22c493c658bp-68L, 0x8994c4848f28606fp-133L},
    {0xd400000000000000p-68L, 0xd3cf9d7c82cbe0fep-68L, 0xcdef0c0b69155550p-136L},
    {0xdc00000000000000p-68L, 0xdbc9ef5da4ba80d5p-68L, 0xd654cd739d0f6d4bp-133L},
    {0xe400000000000000p-68L, 0xe3c3d3e0a837e81ap-68L, -0xd8012505f59c4a5bp-133L},
    {0xec00000000000000p-68L, 0xebbd4717cbb95f83p-68L, 0x9e17e82e45c1f8d3p-134L},
    {0xf400000000000000p-68L, 0xf3b645169e71dc46p-68L, -0xd1e6d6e45bc2f24cp-134L},
    {0xfc00000000000000p-68L, 0xfbaec9f20bc04b24p-68L, -0xeb1ec31d5cc0001dp-133L},
    {0x8400000000000000p-67L, 0x83d152c5060b7a51p-67L, -0xafaab82016f59ee4p-133L},
    {0x8c00000000000000p-67L, 0x8bc8544565498b8bp-67L, -0xbdf5fbfe1aca0baap-140L},
    {0x9400000000000000p-67L, 0x93be406017626b0dp-67L, 0xdf01e26bf7f24abep-133L},
    {0x9c00000000000000p-67L, 0x9bb3078d35aec202p-67L, -0xf5057ba8441aa520p-132L},
    {0xa400000000000000p-67L, 0xa3a69a525ddce7dep-67L, 0xb1a69bbd4330f4e9p-132L},
    {0xac00000000000000p-67L, 0xab98e94362765619p-67L, 0xc55a51b017d24435p-134L},
    {0xb400000000000000p-67L, 0xb389e502f9c59862p-67L, 0x897d1c0113690279p-134L},
    {0xbc00000000000000p-67L, 0xbb797e436b09e6fbp-67L, -0xbdb133e6dca8e58cp-134L},
    {0xc400000000000000p-67L, 0xc367a5c739e5f446p-67L, 0x89ba8c232537d474p-132L},
    {0xcc00000000000000p-67L, 0xcb544c61cff7d5c6p-67L, 0xb22217f064a6ec60p-135L},
    {0xd400000000000000p-67L, 0xd33f62f82488533ep-67L, -0x96b90bb7df9cef7fp-132L},
    {0xdc00000000000000p-67L, 0xdb28da8162404c77p-67L, 0x81bc66722fc9c70bp-133L},
    {0xe400000000000000p-67L, 0xe310a4078ad34f18p-67L, 0xcd570265e41ca6a3p-134L},
    {0xec00000000000000p-67L, 0xeaf6b0a8188ee1ebp-67L, 0xff5a154a1b08c81ep-133L},
    {0xf400000000000000p-67L, 0xf2daf1949dbe79d5p-67L, -0xaa2fe01a055a3cf1p-132L},
    {0xfc00000000000000p-67L, 0xfabd581361d47e3ep-67L, -0xd875f9162f3bc1c5p-132L},
    {0x8400000000000000p-66L, 0x8346ac210959ecc4p-66L, -0xb4a0c066ff44a458p-131L},
    {0x8c00000000000000p-66L, 0x8b232a08304282d8p-66L, -0xc45d46055b950e7dp-131L},
    {0x9400000000000000p-66L, 0x92fb70b8d29ae2f9p-66L, -0x94210f2e77c31e35p-132L},
    {0x9c00000000000000p-66L, 0x9acf476f5ccd1cb4p-66L, 0xa2c6e7ece715e986p-135L},
    {0xa400000000000000p-66L, 0xa29e76304954f23fp-66L, -0xd6262d2c3a47a702p-132L},
    {0xac00000000000000p-66L, 0xaa68c5d08ab85230p-66L, 0xa0bca2101cdd654bp-131L},
    {0xb400000000000000p-66L, 0xb22dfffd9d539f83p-66L, -0x9b5b3be1659c8777p-131L},
    {0xbc00000000000000p-66L, 0xb9edef453e900ea5p-66L, 0xbc24ad6668d5f079p-132L},
    {0xc400000000000000p-66L, 0xc1a85f1cc75e3ea5p-66L, 0xdd99a8c6de6107dcp-131L},
    {0xcc00000000000000p-66L, 0xc95d1be828138de6p-66L, -0xf7b43fd1d8f09c72p-131L},
    {0xd400000000000000p-66L, 0xd10bf300840d2de4p-66L, 0x83acfa86463cf3b9p-132L},
    {0xdc00000000000000p-66L, 0xd8b4b2ba6bc05e7ap-66L, 0xa8e07d4b319fa456p-131L},
    {0xe400000000000000p-66L, 0xe0572a6bb42335f6p-66L, 0xc902a8364909df6dp-131L},
    {0xec00000000000000p-66L, 0xe7f32a70ea9caa8fp-66L, 0xe68fdc7abed63b36p-131L},
    {0xf400000000000000p-66L, 0xef88843264ecefaap-66L, -0xc5a9dfa3c04d7b72p-135L},
    {0xfc00000000000000p-66L, 0xf7170a28ecc06666p-66L, -0xee1188d75215ee1bp-131L},
    {0x8400000000000000p-65L, 0x812fd288332dad32p-65L, -0xb7da0cbe91e96b44p-130L},
    {0x8c00000000000000p-65L, 0x88a8d1b1218e4d64p-65L, 0xdc8dbe21184f206ap-130L},
    {0x9400000000000000p-65L, 0x9012ab3f23e4aee8p-65L, -0xc8ca3d0a43999f70p-131L},
    {0x9c00000000000000p-65L, 0x976cc3d411e7f1b9p-65L, 0x92c7500964d0de35p-132L},
    {0xa400000000000000p-65L, 0x9eb689493889a227p-65L, -0xd6f8cda9d85cc79ap-134L},
    {0xac00000000000000p-65L, 0xa5ef72c34487361bp-65L, 0x8e20f7562a4eafd0p-131L},
    {0xb400000000000000p-65L, 0xad1700baf07a7227p-65L, 0xdea3e0b915d077adp-130L},
    {0xbc00000000000000p-65L, 0xb42cbcfafd37efb7p-65L, -0xbc0a68d6d4e12d95p-130L},
    {0xc400000000000000p-65L, 0xbb303a940ba80f89p-65L, -0x88bc8e63b00017b0p-130L},
    {0xcc00000000000000p-65L, 0xc22115c6fcaebbafp-65L, -0xafeb325f251e2e24p-131L},
    {0xd400000000000000p-65L, 0xc8fef3e686331221p-65L, -0xbe77fab4ac94139dp-132L},
    {0xdc00000000000000p-65L, 0xcfc98330b4000c70p-65L, -0x9c11f250e69f9612p-130L},
    {0xe400000000000000p-65L, 0xd6807aa1102c5bf9p-65L, -0xcf31db8b46044208p-130L},
    {0xec00000000000000p-65L, 0xdd2399bc31252aa3p-65L, 0xd0da37257f494e76p-131L},
    {0xf400000000000000p-65L, 0xe3b2a8556b8fc517p-65L, -0xe2ffdc10f91e0561p-130L},
    {0xfc00000000000000p-65L, 0xea2d764f64315989p-65L, 0x8422c7df25a6928ep-130L},
    {0x8400000000000000p-64L, 0xf3bf5bf8bad1a21dp-65L, -0xb08f9032f2a4180cp-130L},
    {0x8c00000000000000p-64L, 0x801ce39e0d205c9ap-64L, -0xb252727564d8f4d3p-129L},
    {0x9400000000000000p-64L, 0x8630a2dada1ed066p-64L, -0xb05ec4abfb0d720ap-130L},
    {0x9c00000000000000p-64L, 0x8c1ad445f3e09b8cp-64L, 0x873b0030c040b242p-129L},
    {0xa400000000000000p-64L, 0x91db8f1664f350e2p-64L, 0x8727ce08937010ffp-131L},
    {0xac00000000000000p-64L, 0x97731420365e538cp-64L, -0xa85803cc1ca2929bp-129L},
    {0xb400000000000000p-64L, 0x9ce1c8e6a0b8cdbap-64L, -0x8663b17e8b30ee3ap-132L},
    {0xbc00000000000000p-64L, 0xa22832dbcadaae09p-64L, -0xda02c7ef390a1e34p-129L},
    {0xc400000000000000p-64L, 0xa746f2ddb7602294p-64L, 0xcf6facde5ae9c032p-129L},
    {0xcc00000000000000p-64L, 0xac3ec0fb997dd6a2p-64L, -0xb93b18b52a0ae218p-129L},
    {0xd400000000000000p-64L, 0xb110688aebdc6f6ap-64L, 0x87acaf1173ed4f6ap-129L},
    {0xdc00000000000000p-64L, 0xb5bcc49059ecc4b0p-64L, -0xe186231438df0551p-133L},
    {0xe400000000000000p-64L, 0xba44bc7dd470782fp-64L, 0xca9859621285c70cp-129L},
    {0xec00000000000000p-64L, 0xbea94144fd049aacp-64L, 0x821e2f3aa94173e8p-131L},
    {0xf400000000000000p-64L, 0xc2eb4abb661628b6p-64L, -0x9918037473c88c0ap-129L},
    {0xfc00000000000000p-64L, 0xc70bd54ce602ee14p-64L, -0xc1558217b06a0e40p-131L},
    {0x8400000000000000p-63L, 0xcd000549adec7159p-64L, 0x823be1b99de9aa6dp-129L},
    {0x8c00000000000000p-63L, 0xd48457d2d8ea4ea3p-64L, -0xf7cbabf01163c3dcp-129L},
    {0x9400000000000000p-63L, 0xdb948da712dece3bp-64L, 0xc67b23393408a8e6p-129L},
    {0x9c00000000000000p-63L, 0xe23855f969e8096ap-64L, 0xc3b7e3328f2d84fep-129L},
    {0xa400000000000000p-63L, 0xe8771129c4353259p-64L, 0xfb9bc9eef64acda3p-130L},
    {0xac00000000000000p-63L, 0xee57c16e0d379c0dp-64L, -0xe59eeea3c82f54e0p-130L},
    {0xb400000000000000p-63L, 0xf3e10211a87c3779p-64L, -0xa6c6ad3eec29df95p-132L},
    {0xbc00000000000000p-63L, 0xf919039d758b8d41p-64L, 0x93174c80f503c7cap-129L},
    {0xc400000000000000p-63L, 0xfe058b8f64935fb3p-64L, 0xc8c9650ccb0df5c3p-130L},
    {0xcc00000000000000p-63L, 0x8155fb497b685d04p-63L, -0xe8a4d47812219ffbp-132L},
    {0xd400000000000000p-63L, 0x83889e3549d108e1p-63L, 0xbc4d3a3e69f4ac62p-128L},
    {0xdc00000000000000p-63L, 0x859cfa76511d724bp-63L, 0x9a2a2e00b625d9f0p-129L},
    {0xe400000000000000p-63L, 0x87952ecfff8131e7p-63L, -0xa7a2dd3d1ce36b4ap-128L},
    {0xec00000000000000p-63L, 0x89732fd19557641bp-63L, 0x93dd3ac9ca8d4fbap-128L},
    {0xf400000000000000p-63L, 0x8b38cad101932a35p-63L, -0x94d7be8e5497fa7ep-128L},
    {0xfc00000000000000p-63L, 0x8ce7a8d8301ee6b5p-63L, -0xf39e25ca079c271dp-128L},
    {0x8400000000000000p-62L, 0x8f46a39e2eae5281p-63L, 0xd6c9417050ce8e11p-128L},
    {0x8c00000000000000p-62L, 0x922da7d791888487p-63L, -0xb6e83f8c62b24edcp-128L},
    {0x9400000000000000p-62L, 0x94d19fcbdedf5241p-63L, -0x9707d2fd7356e285p-130L},
    {0x9c00000000000000p-62L, 0x973ab94419d2a08bp-63L, 0xe3ef7326bd983901p-128L},
    {0xa400000000000000p-62L, 0x996ff00e08e10b96p-63L, 0xd79cebaf5aaf483fp-129L},
    {0xac00000000000000p-62L, 0x9b773f9512321da7p-63L, -0x825d5887ebf2d75cp-132L},
    {0xb400000000000000p-62L, 0x9d55cc320f935624p-63L, -0xd27305d6f1a7f1a4p-129L},
    {0xbc00000000000000p-62L, 0x9f100575006cc571p-63L, -0xa6ed1ee47da74aa8p-129L},
    {0xc400000000000000p-62L, 0xa0a9c290d97cc06cp-63L, 0xa24edb2ee978b8c1p-129L},
    {0xcc00000000000000p-62L, 0xa22659ebebc0630ap-63L, -0x92128f34e074585cp-129L},
    {0xd400000000000000p-62L, 0xa388b4aff6ef0ec9p-63L, 0xc3bbeedd3a8a6e83p-128L},
    {0xdc00000000000000p-62L, 0xa4d35f1061d292c4p-63L, -0xf2684a3ca9678c2fp-131L},
    {0xe400000000000000p-62L, 0xa60895dcfbe3187ep-63L, -0xb99afff93cd5240ap-129L},
    {0xec00000000000000p-62L, 0xa72a51dc7367beacp-63L, -0xcce77f6ebdf64a21p-128L},
    {0xf400000000000000p-62L, 0xa83a51530956168fp-63L, 0x921ff7298df6d7efp-128L},
    {0xfc00000000000000p-62L, 0xa93a20077539546ep-63L, 0xd766deef321615e4p-128L},
    {0x8400000000000000p-61L, 0xaa9e7245023b2605p-63L, -0xa856c06bdd73932ep-129L},
    {0x8c00000000000000p-61L, 0xac4c84ba6fe4d58fp-63L, 0xdb788020a9ceab4ap-130L},
    {0x9400000000000000p-61L, 0xadce4a4a606b9712p-63L, 0x9869dc11aa313e2bp-129L},
    {0x9c00000000000000p-61L, 0xaf2a2dcd8d263c9cp-63L, 0xea098459c6527025p-131L},
    {0xa400000000000000p-61L, 0xb0656f81f22265c7p-63L, -0xbf1c8279dad32170p-128L},
    {0xac00000000000000p-61L, 0xb18465150f71496ap-63L, -0xa08aaee7a48f14c5p-128L},
    {0xb400000000000000p-61L, 0xb28aaa156f9ada35p-63L, 0xf29845f1953c5e65p-128L},
    {0xbc00000000000000p-61L, 0xb37b44ff3766b895p-63L, -0x94c52c54925f369ep-128L},
    {0xc400000000000000p-61L, 0xb458c3dce9630433p-63L, 0xafac4a2546730ca6p-128L},
    {0xcc00000000000000p-61L, 0xb525529d562246bdp-63L, -0xe34319b854ed3b4dp-128L},
    {0xd400000000000000p-61L, 0xb5e2cca95f9d88ccp-63L, -0x8283ec2df63ac945p-128L},
    {0xdc00000000000000p-61L, 0xb692cada7aca1adap-63L, 0xf9144e519f738501p-128L},
    {0xe400000000000000p-61L, 0xb736aea7a6925838p-63L, -0xf0948b845b037e04p-128L},
    {0xec00000000000000p-61L, 0xb7cfab287e9f7b36p-63L, 0xe1da7e87c771b031p-131L},
    {0xf400000000000000p-61L, 0xb85ecc66cb219835p-63L, 0xb2fcc081253f58e6p-129L},
    {0xfc00000000000000p-61L, 0xb8e4fd5a20a593dap-63L, 0x8aaf67246ee502a6p-128L},
    {0x8400000000000000p-60L, 0xb99f41f64aff9bb5p-63L, 0x872dd06d6ba0c588p-128L},
    {0x8c00000000000000p-60L, 0xba7f1e17842bbe7bp-63L, -0xe052e3bceede62a6p-128L},
    {0x9400000000000000p-60L, 0xbb4712857637e17dp-63L, 0xf2517dd206cbaffep-129L},
    {0x9c00000000000000p-60L, 0xbbfabe8a4788df6fp-63L, 0xec5b5e00bd34757dp-128L},
    {0xa400000000000000p-60L, 0xbc9d0fad2b689d79p-63L, 0xae741f09d7f7b007p-129L},
    {0xac00000000000000p-60L, 0xbd306a39471ecd86p-63L, 0xcf24143a5f2633b1p-128L},
    {0xb400000000000000p-60L, 0xbdb6c731856af18ap-63L, 0xd8727a7f2db10568p-130L},
    {0xbc00000000000000p-60L, 0xbe31cac502e80d70p-63L, 0xcc67a40321fec44bp-128L},
    {0xc400000000000000p-60L, 0xbea2d55ce33194e2p-63L, 0xd7bd0351f36cebc3p-128L},
    {0xcc00000000000000p-60L, 0xbf0b10b7c03128f0p-63L, -0xd0cb949a6c2ebaaep-128L},
    {0xd400000000000000p-60L, 0xbf6b7a18dacb778dp-63L, -0x9fe1844325b977f0p-130L},
    {0xdc00000000000000p-60L, 0xbfc4ea4663fa18f6p-63L, -0xdb5366380ed2100cp-128L},
    {0xe400000000000000p-60L, 0xc0181bde8b89a454p-63L, -0xd01df476f66d254ap-129L},
    {0xec00000000000000p-60L, 0xc065b066cfbf6439p-63L, 0xf775794ea9ea94e7p-129L},
    {0xf400000000000000p-60L, 0xc0ae345f56340ae6p-63L, 0xee507028701d79dep-128L},
    {0xfc00000000000000p-60L, 0xc0f222919cb9e6a7p-63L, -0x8622d7d015a2ed50p-128L},
    {0x8400000000000000p-59L, 0xc150573f77cff8d3p-63L, 0xdb2d3270bd31b94dp-129L},
    {0x8c00000000000000p-59L, 0xc1c16e534c4a151fp-63L, 0x995cf8065368be37p-128L},
    {0x9400000000000000p-59L, 0xc22655371b0bae48p-63L, -0xfcb58fc59a8713eep-128L},
    {0x9c00000000000000p-59L, 0xc280ea1ef63a1cd1p-63L, -0xd2712eadc55d4443p-132L},
    {0xa400000000000000p-59L, 0xc2d2ae59781c21f1p-63L, -0x9eb21be01cf959cfp-132L},
    {0xac00000000000000p-59L, 0xc31cdbcf108b93d1p-63L, 0xda92044f8851cdb7p-129L},
    {0xb400000000000000p-59L, 0xc36074cdaa554220p-63L, -0x8099e48c90b18840p-128L},
    {0xbc00000000000000p-59L, 0xc39e4fd0f1dc123dp-63L, -0xa8436e488292a6f2p-129L},
    {0xc400000000000000p-59L, 0xc3d7206b3ae59bacp-63L, 0xd38ed6e181c9537ap-129L},
    {0xcc00000000000000p-59L, 0xc40b7e17eb2bd312p-63L, 0xd9a056105e7396f8p-130L},
    {0xd400000000000000p-59L, 0xc43be983f8cca423p-63L, 0x89f4de495ca1792bp-128L},
    {0xdc00000000000000p-59L, 0xc468d0b059347659p-63L, -0x889041e6383109b7p-128L},
    {0xe400000000000000p-59L, 0xc4929236545a6227p-63L, -0xc2d7d445755c19b3p-130L},
    {0xec00000000000000p-59L, 0xc4b97fe2411b8f28p-63L, -0xb8e3b56e4bf70653p-129L},
    {0xf400000000000000p-59L, 0xc4dde0cb763ff384p-63L, 0xcaada5ba23a3d8c2p-128L},
    {0xfc00000000000000p-59L, 0xc4fff3066a3b6e0cp-63L, 0xd76bd20aa70839dfp-129L},
    {0x8400000000000000p-58L, 0xc52f302811890bb2p-63L, -0xb91cfd1658ec3ed2p-132L},
    {0x8c00000000000000p-58L, 0xc567e14dfea4b357p-63L, 0x8512b7774c4e5ce5p-129L},
    {0x9400000000000000p-58L, 0xc59a72ad56d85936p-63L, 0xfbae55266e627e40p-129L},
    {0x9c00000000000000p-58L, 0xc5c7d53d85391917p-63L, -0xfde024c47fc50f37p-128L},
    {0xa400000000000000p-58L, 0xc5f0cafeaeab5ffbp-63L, -0xce78311f48300825p-128L},
    {0xac00000000000000p-58L, 0xc615f1e25b06c151p-63L, 0xbbd25bbe14720810p-128L},
    {0xb400000000000000p-58L, 0xc637cbcc68cb8a65p-63L, -0xdeccdd530edb8e65p-129L},
    {0xbc00000000000000p-58L, 0xc656c48981990c2cp-63L, -0xf9914d051c7613acp-131L},
    {0xc400000000000000p-58L, 0xc6733650262d7cd2p-63L, -0xcd70e59ed8da9e5ap-128L},
    {0xcc00000000000000p-58L, 0xc68d6d32b3768faap-63L, -0xfebcbef293a0825bp-129L},
    {0xd400000000000000p-58L, 0xc6a5a9c9e4029786p-63L, 0xbf1cbf9c906db9cep-129L},
    {0xdc00000000000000p-58L, 0xc6bc234a89a1761fp-63L, -0xd3443c62c230cd9bp-129L},
    {0xe400000000000000p-58L, 0xc6d1092b01479c90p-63L, -0xc87e2b3651d524b1p-128L},
    {0xec00000000000000p-58L, 0xc6e48472ff4c45f4p-63L, 0x82a32246cbd742b2p-128L},
    {0xf400000000000000p-58L, 0xc6f6b8c9587b081ep-63L, 0x86c3d4ebc38f7d79p-129L},
    {0xfc00000000000000p-58L, 0xc707c54e707c3fc5p-63L, -0xae856063c285e10ep-128L},
};

}  // namespace

namespace arctangent_kernel {

// Index 0: centre 0; 1 .. kPieces: the table; kPieces + 1: infinity.
constexpr std::array<Reduction, kPieces + 2> kReductions = [] {
  std::array<Reduction, kPieces + 2> reductions{};
  reductions[0] = {1, 0, 0, 0};
  for (int i = 0; i < kPieces; ++i)
    reductions[i + 1] = {1, static_cast<double>(kCentres[i].c), kCentres[i].high, kCentres[i].low};
  reductions[kPieces + 1] = {0, 1, kHalfPiHigh, kHalfPiLow};
  return reductions;
}();

constexpr std::array<long double, kPieces + 2> kPieceStarts = [] {
  std::array<long double, kPieces + 2> starts{};
  starts[0] = 0;
  long double octave = 1.0L / 64;  // 2^kLowestOctave
  for (int e = 0; e < kEndOctave - kLowestOctave; ++e, octave *= 2)
    for (int k = 0; k < kPiecesPerOctave; ++k)
      starts[1 + e * kPiecesPerOctave + k] = octave * (kPiecesPerOctave + k) / kPiecesPerOctave;
  starts[kPieces + 1] = octave;  // 2^kEndOctave
  return starts;
}();

}  // namespace arctangent_kernel

// The inline kernel's arithmetic, with the table index read from the argument's own ten bytes:
// a called function receives it in memory, where it has just been stored, so that its sign and
// exponent and its significand's first bits are there without rounding it to a double.
long double Arctangent(long double x) {
  using namespace arctangent_kernel;
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  std::memcpy(&significand, &x, sizeof significand);
  // The sign and exponent are read as the two bytes they are. The compiler would otherwise read
  // eight bytes there (the slot has room), reaching past the ten stored ones, and such a load
  // waits until the store has reached the cache instead of taking its bytes directly.
#if defined(__x86_64__) || defined(__i386__)
  {
    std::uint32_t bits;
    asm("movzwl %1, %0"
        : "=r"(bits)
        : "m"(*reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const unsigned char*>(&x) +
                                                       sizeof significand)));
    signAndExponent = static_cast<std::uint16_t>(bits);
  }
#else
  std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&x) + sizeof significand,
              sizeof signAndExponent);
#endif
  const bool negative = signAndExponent >> 15;
  const int exponent = (signAndExponent & 0x7fff) - 16383;
  if (exponent == 16384)  // NaN, infinity
    return significand << 1 ? x + x : (negative ? -kHalfPiHigh : kHalfPiHigh);
  int index = 1 + (exponent - kLowestOctave) * kPiecesPerOctave +
              static_cast<int>(significand >> 59 & (kPiecesPerOctave - 1));
  index = exponent < kLowestOctave ? 0 : index;
  index = exponent >= kEndOctave ? kPieces + 1 : index;
  const long double result = Reduced(std::fabs(x), index);
  // The negation keeps the sign of a zero result, as a product with -1 would.
  return negative ? -result : result;
}

-- Easing curves. Every function takes (t, d, b, c): the time, the duration,
-- the value at time 0 and the change, so that b + c is reached at t = d.
-- Times outside 0..d are not clamped: callers that need a clamp do it.

local sin, cos, asin, sqrt, abs = math.sin, math.cos, math.asin, math.sqrt, math.abs
local pi = math.pi

local easing = {}

local DEFAULT_OVERSHOOT = 1.70158

-- Out-in curves run the out curve over the first half and the in curve over
-- the second, each covering half of the change.
local function outIn( outFn, inFn )
	return function( t, d, b, c, ... )
		if t < d / 2 then
			return outFn( t * 2, d, b, c / 2, ... )
		end
		return inFn( t * 2 - d, d, b + c / 2, c / 2, ... )
	end
end

function easing.linear( t, d, b, c )
	return c * t / d + b
end

-- Quad
function easing.inQuad( t, d, b, c )
	local u = t / d
	return c * u * u + b
end

function easing.outQuad( t, d, b, c )
	local u = t / d
	return -c * u * ( u - 2 ) + b
end

function easing.inOutQuad( t, d, b, c )
	local w = t / d * 2
	if w < 1 then
		return c / 2 * w * w + b
	end
	return -c / 2 * ( ( w - 1 ) * ( w - 3 ) - 1 ) + b
end

-- Cubic
function easing.inCubic( t, d, b, c )
	local u = t / d
	return c * u * u * u + b
end

function easing.outCubic( t, d, b, c )
	local v = t / d - 1
	return c * ( v * v * v + 1 ) + b
end

function easing.inOutCubic( t, d, b, c )
	local w = t / d * 2
	if w < 1 then
		return c / 2 * w * w * w + b
	end
	w = w - 2
	return c / 2 * ( w * w * w + 2 ) + b
end

-- Quart
function easing.inQuart( t, d, b, c )
	local u = t / d
	return c * u * u * u * u + b
end

function easing.outQuart( t, d, b, c )
	local v = t / d - 1
	return -c * ( v * v * v * v - 1 ) + b
end

function easing.inOutQuart( t, d, b, c )
	local w = t / d * 2
	if w < 1 then
		return c / 2 * w * w * w * w + b
	end
	w = w - 2
	return -c / 2 * ( w * w * w * w - 2 ) + b
end

-- Quint
function easing.inQuint( t, d, b, c )
	local u = t / d
	return c * u * u * u * u * u + b
end

function easing.outQuint( t, d, b, c )
	local v = t / d - 1
	return c * ( v * v * v * v * v + 1 ) + b
end

function easing.inOutQuint( t, d, b, c )
	local w = t / d * 2
	if w < 1 then
		return c / 2 * w * w * w * w * w + b
	end
	w = w - 2
	return c / 2 * ( w * w * w * w * w + 2 ) + b
end

-- Sine
function easing.inSine( t, d, b, c )
	return -c * cos( t / d * ( pi / 2 ) ) + c + b
end

function easing.outSine( t, d, b, c )
	return c * sin( t / d * ( pi / 2 ) ) + b
end

function easing.inOutSine( t, d, b, c )
	return -c / 2 * ( cos( pi * t / d ) - 1 ) + b
end

-- Expo. The in and in-out forms subtract a small correction, so they stop
-- short of b + c; the out form does not.
function easing.inExpo( t, d, b, c )
	if t == 0 then
		return b
	end
	return c * 2 ^ ( 10 * ( t / d - 1 ) ) + b - c * 0.001
end

function easing.outExpo( t, d, b, c )
	if t == d then
		return b + c
	end
	return c * ( 1 - 2 ^ ( -10 * t / d ) ) + b
end

function easing.inOutExpo( t, d, b, c )
	if t == 0 then
		return b
	end
	if t == d then
		return b + c
	end
	local w = t / d * 2
	if w < 1 then
		return c / 2 * 2 ^ ( 10 * ( w - 1 ) ) + b - c * 0.0005
	end
	return c / 2 * 1.0005 * ( 2 - 2 ^ ( -10 * ( w - 1 ) ) ) + b
end

-- Circ
function easing.inCirc( t, d, b, c )
	local u = t / d
	return -c * ( sqrt( 1 - u * u ) - 1 ) + b
end

function easing.outCirc( t, d, b, c )
	local v = t / d - 1
	return c * sqrt( 1 - v * v ) + b
end

function easing.inOutCirc( t, d, b, c )
	local w = t / d * 2
	if w < 1 then
		return -c / 2 * ( sqrt( 1 - w * w ) - 1 ) + b
	end
	w = w - 2
	return c / 2 * ( sqrt( 1 - w * w ) + 1 ) + b
end

-- Elastic. a is the amplitude and p the period. An amplitude no larger than
-- the change is replaced by the change itself; for a == |c| both branches
-- give the same curve, and taking this one also keeps a == c == 0 from
-- producing asin(0/0).
local function elasticShape( a, p, c )
	if not a or a <= abs( c ) then
		return c, p / 4
	end
	return a, p / ( 2 * pi ) * asin( c / a )
end

function easing.inElastic( t, d, b, c, a, p )
	if t == 0 then
		return b
	end
	local u = t / d
	if u == 1 then
		return b + c
	end
	p = p or d * 0.3
	local s
	a, s = elasticShape( a, p, c )
	local x = u - 1
	return -( a * 2 ^ ( 10 * x ) * sin( ( x * d - s ) * ( 2 * pi ) / p ) ) + b
end

function easing.outElastic( t, d, b, c, a, p )
	if t == 0 then
		return b
	end
	local u = t / d
	if u == 1 then
		return b + c
	end
	p = p or d * 0.3
	local s
	a, s = elasticShape( a, p, c )
	return a * 2 ^ ( -10 * u ) * sin( ( u * d - s ) * ( 2 * pi ) / p ) + c + b
end

function easing.inOutElastic( t, d, b, c, a, p )
	if t == 0 then
		return b
	end
	local w = t / d * 2
	if w == 2 then
		return b + c
	end
	p = p or d * ( 0.3 * 1.5 )
	local s
	a, s = elasticShape( a, p, c )
	local x = w - 1
	if w < 1 then
		return -0.5 * ( a * 2 ^ ( 10 * x ) * sin( ( x * d - s ) * ( 2 * pi ) / p ) ) + b
	end
	return a * 2 ^ ( -10 * x ) * sin( ( x * d - s ) * ( 2 * pi ) / p ) * 0.5 + c + b
end

-- Back: s is the overshoot.
function easing.inBack( t, d, b, c, s )
	s = s or DEFAULT_OVERSHOOT
	local u = t / d
	return c * u * u * ( ( s + 1 ) * u - s ) + b
end

function easing.outBack( t, d, b, c, s )
	s = s or DEFAULT_OVERSHOOT
	local v = t / d - 1
	return c * ( v * v * ( ( s + 1 ) * v + s ) + 1 ) + b
end

function easing.inOutBack( t, d, b, c, s )
	s = ( s or DEFAULT_OVERSHOOT ) * 1.525
	local w = t / d * 2
	if w < 1 then
		return c / 2 * ( w * w * ( ( s + 1 ) * w - s ) ) + b
	end
	w = w - 2
	return c / 2 * ( w * w * ( ( s + 1 ) * w + s ) + 2 ) + b
end

-- Bounce
function easing.outBounce( t, d, b, c )
	local k = 7.5625
	local u = t / d
	if u < 1 / 2.75 then
		return c * ( k * u * u ) + b
	elseif u < 2 / 2.75 then
		u = u - 1.5 / 2.75
		return c * ( k * u * u + 0.75 ) + b
	elseif u < 2.5 / 2.75 then
		u = u - 2.25 / 2.75
		return c * ( k * u * u + 0.9375 ) + b
	end
	u = u - 2.625 / 2.75
	return c * ( k * u * u + 0.984375 ) + b
end

function easing.inBounce( t, d, b, c )
	return c - easing.outBounce( d - t, d, 0, c ) + b
end

function easing.inOutBounce( t, d, b, c )
	if t < d / 2 then
		return easing.inBounce( t * 2, d, 0, c ) * 0.5 + b
	end
	return easing.outBounce( t * 2 - d, d, 0, c ) * 0.5 + c * 0.5 + b
end

easing.outInQuad = outIn( easing.outQuad, easing.inQuad )
easing.outInCubic = outIn( easing.outCubic, easing.inCubic )
easing.outInQuart = outIn( easing.outQuart, easing.inQuart )
easing.outInQuint = outIn( easing.outQuint, easing.inQuint )
easing.outInSine = outIn( easing.outSine, easing.inSine )
easing.outInExpo = outIn( easing.outExpo, easing.inExpo )
easing.outInCirc = outIn( easing.outCirc, easing.inCirc )
easing.outInElastic = outIn( easing.outElastic, easing.inElastic )
easing.outInBack = outIn( easing.outBack, easing.inBack )
easing.outInBounce = outIn( easing.outBounce, easing.inBounce )

-- Goes from b to b + c over the first half and back to b over the second.
function easing.continuousLoop( t, d, b, c )
	local u = t / d
	if u < 0.5 then
		return b + c * u * 2
	end
	return b + c * ( 1 - u ) * 2
end

return easing
